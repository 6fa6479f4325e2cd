#pragma once

namespace ferrovel {

// What a call announces: a long job finished, a job failed, or an agent needs the user.
enum class Outcome { departed, cancelled, wait };

} // namespace ferrovel
