#pragma once

#include <QStringList>

namespace ferrovel {

// The shell's few questions to the setup model, in one place.
namespace SetupLink {

// Resolves the shared folder and, when it is connected, starts the events watcher.
void start(const QStringList& arguments);
// The shared folder is connected and the setup file is current: no welcome needed.
bool isComplete();

} // namespace SetupLink

} // namespace ferrovel
