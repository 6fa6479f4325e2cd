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
#include <cstring>
#include <memory>

namespace ferrovel {
namespace {

std::string errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

struct InputCloser
{
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct SwrFreer
{
    void operator()(SwrContext* ctx) const { swr_free(&ctx); }
};
struct PacketFreer
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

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
            const int got = swr_convert(swr_, &dst, room, const_cast<const std::uint8_t**>(in), inFrames);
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

} // namespace

DecodeResult decodeClip(const std::filesystem::path& file, std::int64_t maxSteps)
{
    // Broken clips are reported through the result; FFmpeg's own chatter on stderr would only be noise.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    WorkBudget budget {maxSteps};
    // Once the budget is spent FFmpeg's own errors (interrupted, end of file, invalid data) are only echoes.
    const auto failed
        = [&](int code) { return budget.spent() ? tooMuchWork() : DecodeError {errorText(code)}; };

    AVFormatContext* rawFormat = avformat_alloc_context();
    if (!rawFormat)
        return DecodeError {errorText(AVERROR(ENOMEM))};
    rawFormat->interrupt_callback = AVIOInterruptCB {&WorkBudget::interrupt, &budget};
    // On failure this frees the context.
    // A clip is one local file in one of the five clip containers. Without these lists FFmpeg would take
    // any container it recognises, playlists included, and follow them to other files or to the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,wav,aiff,caf,mp3", 0);
    int rc = avformat_open_input(&rawFormat, file.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return failed(rc);
    std::unique_ptr<AVFormatContext, InputCloser> format(rawFormat);

    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0)
        return failed(rc);

    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND)
        return NoAudio {};
    if (streamIndex < 0)
        return DecodeError {errorText(streamIndex)};
    const AVStream* stream = format->streams[streamIndex];

    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        return DecodeError {errorText(AVERROR(ENOMEM))};
    rc = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    rc = avcodec_open2(decoder.get(), codec, nullptr);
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
        av_channel_layout_uninit(&decoder->ch_layout);
        av_channel_layout_default(&decoder->ch_layout, channels);
    }

    SwrContext* rawSwr = nullptr;
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    rc = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, PcmFormat::rate, &decoder->ch_layout,
        decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    rc = swr_init(swr.get());
    if (rc < 0)
        return DecodeError {errorText(rc)};

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return DecodeError {errorText(AVERROR(ENOMEM))};

    Sink sink(swr.get());
    auto drain = [&]() -> int {
        while (!sink.tooLong()) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return 0;
            if (got < 0)
                return got;
            const int pushed = sink.push(frame.get());
            av_frame_unref(frame.get());
            if (pushed < 0)
                return pushed;
        }
        return 0;
    };

    for (;;) {
        if (!budget.spend())
            return tooMuchWork();
        rc = av_read_frame(format.get(), packet.get());
        // An interrupted read can look like the end of the file; it must not pass for a whole clip.
        if (budget.spent())
            return tooMuchWork();
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return failed(rc);
        if (packet->stream_index == streamIndex) {
            rc = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return failed(rc);
            rc = drain();
            if (rc < 0)
                return failed(rc);
            if (sink.tooLong())
                return tooLong();
        } else {
            av_packet_unref(packet.get());
        }
    }
    rc = avcodec_send_packet(decoder.get(), nullptr);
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
    if (clip.samples.empty())
        return DecodeError {"no audio could be decoded"};

    // MP4 keeps the encoder's tail padding in the packets; its edit list says how long the sound really is.
    const bool isMp4 = std::strstr(format->iformat->name, "mp4") != nullptr;
    if (isMp4 && stream->duration > 0) {
        const std::int64_t exact
            = av_rescale_q(stream->duration, stream->time_base, AVRational {1, PcmFormat::rate});
        if (exact > 0 && exact < clip.frames())
            clip.samples.resize(static_cast<std::size_t>(exact) * PcmFormat::channels);
    }
    return clip;
}

} // namespace ferrovel
