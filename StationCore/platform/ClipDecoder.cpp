#include "platform/ClipDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrovel {
namespace {

// FFmpeg is opened on first use rather than linked: its libraries pull in well over a hundred others,
// which cost a tenth of a second and some 25 MB at every start, while most runs of Ferrovel never speak
// or speak long after starting. Decoding runs off the main thread, so the opening costs the user nothing.
#define FERROVEL_FFMPEG_FUNCTIONS(X)                                                                         \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_strerror)                                                                                   \
    X(avutil, av_channel_layout_uninit)                                                                      \
    X(avutil, av_channel_layout_default)                                                                     \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_frame_unref)                                                                                \
    X(avutil, av_rescale_q)                                                                                  \
    X(avutil, av_dict_set)                                                                                   \
    X(avutil, av_dict_free)                                                                                  \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_init)                                                                                  \
    X(swresample, swr_free)                                                                                  \
    X(swresample, swr_convert)                                                                               \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)

#define FERROVEL_STRINGIFY(x) #x
#define FERROVEL_SONAME(name, major) "lib" #name ".so." FERROVEL_STRINGIFY(major)

struct Ffmpeg
{
#define FERROVEL_FFMPEG_POINTER(library, function) decltype(&::function) function = nullptr;
    FERROVEL_FFMPEG_FUNCTIONS(FERROVEL_FFMPEG_POINTER)
#undef FERROVEL_FFMPEG_POINTER
    // Why the libraries could not be opened; empty once every function is found.
    std::string error;
};

// Opens the libraries of the major versions the headers describe, once per process, and keeps them.
const Ffmpeg& ffmpeg()
{
    static Ffmpeg loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        struct Library
        {
            const char* soname;
            void* handle;
        };
        Library avutil {FERROVEL_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr};
        Library swresample {FERROVEL_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr};
        Library avcodec {FERROVEL_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr};
        Library avformat {FERROVEL_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr};
        for (Library* library : {&avutil, &swresample, &avcodec, &avformat}) {
            library->handle = ::dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
            if (!library->handle) {
                const char* why = ::dlerror();
                loaded.error
                    = std::string("cannot open ") + library->soname + (why ? std::string(": ") + why : "");
                return;
            }
        }
        Ffmpeg found;
#define FERROVEL_FFMPEG_RESOLVE(library, function)                                                           \
    found.function = reinterpret_cast<decltype(&::function)>(::dlsym(library.handle, #function));            \
    if (!found.function) {                                                                                   \
        loaded.error = std::string("no ") + #function + " in " + library.soname;                             \
        return;                                                                                              \
    }
        FERROVEL_FFMPEG_FUNCTIONS(FERROVEL_FFMPEG_RESOLVE)
#undef FERROVEL_FFMPEG_RESOLVE
        // Broken clips are reported through the result; FFmpeg's own chatter on stderr would only be noise.
        found.av_log_set_level(AV_LOG_QUIET);
        loaded = std::move(found);
    });
    return loaded;
}

std::string errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

struct InputCloser
{
    void operator()(AVFormatContext* ctx) const { ffmpeg().avformat_close_input(&ctx); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* ctx) const { ffmpeg().avcodec_free_context(&ctx); }
};
struct SwrFreer
{
    void operator()(SwrContext* ctx) const { ffmpeg().swr_free(&ctx); }
};
struct PacketFreer
{
    void operator()(AVPacket* p) const { ffmpeg().av_packet_free(&p); }
};
struct FrameFreer
{
    void operator()(AVFrame* f) const { ffmpeg().av_frame_free(&f); }
};

// A float file may hold NaN, infinities or values far past full scale, which the resampler passes on
// and the mixer would turn into noise at full volume: silence for NaN, full scale for the rest.
void makeFiniteAndClamped(std::vector<float>& samples)
{
    for (float& s : samples)
        s = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
}

// Feeds decoded frames through the resampler into one buffer that never holds more than the longest clip.
class Sink
{
public:
    explicit Sink(SwrContext* swr)
        : swr_(swr)
    {
    }

    // The number of frames added, 0 once the resampler is empty, or an FFmpeg error.
    int push(const AVFrame* frame)
    {
        // A frame's sample count and rate are whatever a broken file says: a 5 Hz stream makes 9,600 output
        // frames of every input sample. So the output is taken in small pieces, which also keeps the
        // resampler's own buffers small, and only until one frame beyond what the clip may still take
        // shows that it is too long.
        const std::uint8_t* const* in = frame ? frame->extended_data : nullptr;
        int inFrames = frame ? frame->nb_samples : 0;
        int added = 0;
        for (;;) {
            const std::int64_t left = ClipLimits::maxFrames - frames() + 1;
            if (left <= 0)
                return added;
            const int room = static_cast<int>(std::min<std::int64_t>(pieceFrames, left));
            auto* dst = reinterpret_cast<std::uint8_t*>(piece_.data());
            const int got
                = ffmpeg().swr_convert(swr_, &dst, room, const_cast<const std::uint8_t**>(in), inFrames);
            if (got < 0)
                return got;
            out.insert(
                out.end(), piece_.begin(), piece_.begin() + std::ptrdiff_t {got} * PcmFormat::channels);
            added += got;
            if (got < room)
                return added;
            // The rest is in the resampler. Input with no samples asks for it; no input at all would flush.
            inFrames = 0;
        }
    }

    std::int64_t frames() const { return static_cast<std::int64_t>(out.size()) / PcmFormat::channels; }
    bool tooLong() const { return frames() > ClipLimits::maxFrames; }

    std::vector<float> out;

private:
    static constexpr int pieceFrames = 4096;

    SwrContext* swr_;
    // Converting into a fixed piece and appending what came out costs only what the frame holds, however
    // small the frames are.
    std::vector<float> piece_ = std::vector<float>(std::size_t {pieceFrames} * PcmFormat::channels);
};

// Counts the work one file takes. FFmpeg asks its interrupt callback before every read and every probing
// step; the decoding loop adds one per packet. Past the limit every FFmpeg call fails, so decoding ends.
struct WorkBudget
{
    std::int64_t limit = ClipLimits::maxSteps;
    std::int64_t steps = 0;

    bool spend() { return ++steps <= limit; }
    bool spent() const { return steps > limit; }

    static int interrupt(void* self) { return static_cast<WorkBudget*>(self)->spend() ? 0 : 1; }
};

DecodeError tooLong()
{
    return DecodeError {
        "longer than " + std::to_string(ClipLimits::maxSeconds) + " s", DecodeError::Limit::length};
}

DecodeError tooMuchWork()
{
    return DecodeError {"too much work to decode: broken or not a clip", DecodeError::Limit::work};
}

// A sample as the player takes it: a file's float samples may be anything, and a NaN or an infinity
// would reach the sound server as a burst of noise.
float playable(float sample)
{
    return std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
}

// The shipped clips are WAV files at the clip rate, and so are most a user records. libsndfile reads
// those (and AIFF and CAF at that rate) with a few small libraries, where FFmpeg would map well over a
// hundred and some 24 MB. Anything else, at another rate, or that libsndfile cannot open, is left to
// FFmpeg: nothing here means "not mine", never a failure.
std::optional<DecodeResult> readSoundFile(const std::filesystem::path& file, std::int64_t maxSteps)
{
    // O_NONBLOCK: a FIFO at the path must not hang the decoder; only a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer
    {
        int fd;
        SNDFILE* sound = nullptr;
        ~Closer()
        {
            if (sound)
                sf_close(sound);
            ::close(fd);
        }
    } closer {fd};
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    SF_INFO info = {};
    closer.sound = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!closer.sound)
        return std::nullopt;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const bool clipContainer = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX
        || container == SF_FORMAT_AIFF || container == SF_FORMAT_CAF;
    if (!clipContainer || info.samplerate != PcmFormat::rate || info.channels < 1
        || info.channels > PcmFormat::channels)
        return std::nullopt;

    // The same budget as FFmpeg's: opening is a step, and so is every piece read.
    constexpr sf_count_t pieceFrames = 4096;
    std::int64_t steps = 1;
    std::vector<float> piece(static_cast<std::size_t>(pieceFrames * info.channels));
    // A mono clip goes to both sides at -3 dB each, as FFmpeg's resampler spreads a centre channel, so a
    // clip sounds the same whichever library read it.
    const float spread = info.channels == 1 ? static_cast<float>(M_SQRT1_2) : 1.0f;
    PcmClip clip;
    // Room for the whole clip at once: grown by doubling, the buffer would pass through sizes up to twice
    // the clip and leave the largest behind in the heap. The header's count is only believed up to what
    // the file could hold (a byte a sample at least) and the length a clip may have.
    const auto fileFrames = static_cast<std::int64_t>(st.st_size) / info.channels;
    const std::int64_t expected
        = std::clamp<std::int64_t>(info.frames, 0, std::min(fileFrames, ClipLimits::maxFrames));
    clip.samples.reserve(static_cast<std::size_t>(expected) * PcmFormat::channels);
    for (;;) {
        if (++steps > maxSteps)
            return tooMuchWork();
        const sf_count_t got = sf_readf_float(closer.sound, piece.data(), pieceFrames);
        if (got <= 0)
            break;
        if (clip.frames() + got > ClipLimits::maxFrames)
            return tooLong();
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const float* in = piece.data() + frame * info.channels;
            clip.samples.push_back(playable(in[0]) * spread);
            clip.samples.push_back(playable(in[info.channels - 1]) * spread);
        }
    }
    if (sf_error(closer.sound) != SF_ERR_NO_ERROR)
        return DecodeError {sf_strerror(closer.sound)};
    if (clip.samples.empty())
        return DecodeError {"no audio could be decoded"};
    return clip;
}

} // namespace

DecodeResult decodeClip(const std::filesystem::path& file, std::int64_t maxSteps)
{
    if (auto read = readSoundFile(file, maxSteps))
        return std::move(*read);
    const Ffmpeg& ff = ffmpeg();
    if (!ff.error.empty())
        return DecodeError {ff.error};
    WorkBudget budget {maxSteps};
    // Once the budget is spent FFmpeg's own errors (interrupted, end of file, invalid data) are only echoes.
    const auto failed
        = [&](int code) { return budget.spent() ? tooMuchWork() : DecodeError {errorText(code)}; };

    AVFormatContext* rawFormat = ff.avformat_alloc_context();
    if (!rawFormat)
        return DecodeError {errorText(AVERROR(ENOMEM))};
    rawFormat->interrupt_callback = AVIOInterruptCB {&WorkBudget::interrupt, &budget};
    // On failure this frees the context.
    // A clip is one local file in one of the five clip containers. Without these lists FFmpeg would take
    // any container it recognises, playlists included, and follow them to other files or to the network.
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff.av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,wav,aiff,caf,mp3", 0);
    int rc = ff.avformat_open_input(&rawFormat, file.c_str(), nullptr, &options);
    ff.av_dict_free(&options);
    if (rc < 0)
        return failed(rc);
    std::unique_ptr<AVFormatContext, InputCloser> format(rawFormat);

    rc = ff.avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0)
        return failed(rc);

    const AVCodec* codec = nullptr;
    const int streamIndex = ff.av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND)
        return NoAudio {};
    if (streamIndex < 0)
        return DecodeError {errorText(streamIndex)};
    const AVStream* stream = format->streams[streamIndex];

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(ff.avcodec_alloc_context3(codec));
    if (!decoder)
        return DecodeError {errorText(AVERROR(ENOMEM))};
    rc = ff.avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    rc = ff.avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels <= 0)
        return DecodeError {"no sample rate or channel layout"};
    if (decoder->sample_rate > ClipLimits::maxRate)
        return DecodeError {"sample rate of " + std::to_string(decoder->sample_rate) + " Hz: not a recording",
            DecodeError::Limit::rate};
    // Some containers leave the layout unspecified; treat the channels in their natural order.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int channels = decoder->ch_layout.nb_channels;
        ff.av_channel_layout_uninit(&decoder->ch_layout);
        ff.av_channel_layout_default(&decoder->ch_layout, channels);
    }

    SwrContext* rawSwr = nullptr;
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    rc = ff.swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, PcmFormat::rate, &decoder->ch_layout,
        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    rc = ff.swr_init(swr.get());
    if (rc < 0)
        return DecodeError {errorText(rc)};

    std::unique_ptr<AVPacket, PacketFreer> packet(ff.av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(ff.av_frame_alloc());
    if (!packet || !frame)
        return DecodeError {errorText(AVERROR(ENOMEM))};

    Sink sink(swr.get());
    auto drain = [&]() -> int {
        while (!sink.tooLong()) {
            const int got = ff.avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return 0;
            if (got < 0)
                return got;
            const int pushed = sink.push(frame.get());
            ff.av_frame_unref(frame.get());
            if (pushed < 0)
                return pushed;
        }
        return 0;
    };

    for (;;) {
        if (!budget.spend())
            return tooMuchWork();
        rc = ff.av_read_frame(format.get(), packet.get());
        // An interrupted read can look like the end of the file; it must not pass for a whole clip.
        if (budget.spent())
            return tooMuchWork();
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return failed(rc);
        if (packet->stream_index == streamIndex) {
            rc = ff.avcodec_send_packet(decoder.get(), packet.get());
            ff.av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return failed(rc);
            rc = drain();
            if (rc < 0)
                return failed(rc);
            if (sink.tooLong())
                return tooLong();
        } else {
            ff.av_packet_unref(packet.get());
        }
    }
    rc = ff.avcodec_send_packet(decoder.get(), nullptr);
    if (rc < 0 && rc != AVERROR_EOF)
        return failed(rc);
    rc = drain();
    if (rc < 0)
        return failed(rc);
    // Whatever the resampler still holds.
    while (!sink.tooLong()) {
        const int got = sink.push(nullptr);
        if (got < 0)
            return failed(got);
        if (got == 0)
            break;
    }
    if (sink.tooLong())
        return tooLong();

    PcmClip clip;
    clip.samples = std::move(sink.out);
    makeFiniteAndClamped(clip.samples);
    if (clip.samples.empty())
        return DecodeError {"no audio could be decoded"};

    // MP4 keeps the encoder's tail padding in the packets; its edit list says how long the sound really is.
    const bool isMp4 = std::strstr(format->iformat->name, "mp4") != nullptr;
    if (isMp4 && stream->duration > 0) {
        const std::int64_t exact
            = ff.av_rescale_q(stream->duration, stream->time_base, AVRational {1, PcmFormat::rate});
        if (exact > 0 && exact < clip.frames())
            clip.samples.resize(static_cast<std::size_t>(exact) * PcmFormat::channels);
    }
    return clip;
}

} // namespace ferrovel
