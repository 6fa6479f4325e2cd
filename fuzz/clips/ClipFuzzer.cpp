// Decodes arbitrary bytes as a clip file. Whatever comes in, the decoder answers with sound, "no audio" or
// an error, and sound is always whole frames of finite samples within full scale.
#include "platform/ClipDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One in-memory file, rewritten for every input, opened by path like a real clip.
    static const int fd = memfd_create("clip", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();

    const ferrovel::DecodeResult result = ferrovel::decodeClip(path);
    if (const auto* clip = std::get_if<ferrovel::PcmClip>(&result)) {
        if (clip->samples.empty() || clip->samples.size() % ferrovel::PcmFormat::channels != 0)
            std::abort();
        for (float s : clip->samples) {
            if (!std::isfinite(s) || std::fabs(s) > 1.0f)
                std::abort();
        }
    }
    return 0;
}
