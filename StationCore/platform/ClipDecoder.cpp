#include "platform/ClipDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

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

// Feeds decoded frames through the resampler into one growing buffer.
class Sink
{
public:
    explicit Sink(SwrContext* swr)
        : swr_(swr)
    {
    }

    int push(const AVFrame* frame)
    {
        const int inFrames = frame ? frame->nb_samples : 0;
        const int room = swr_get_out_samples(swr_, inFrames);
        if (room < 0)
            return room;
        if (room == 0)
            return 0;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(room) * PcmFormat::channels);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
        const int got = swr_convert(swr_, &dst, room,
            frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inFrames);
        if (got < 0) {
            out.resize(at);
            return got;
        }
        out.resize(at + static_cast<std::size_t>(got) * PcmFormat::channels);
        return got;
    }

    std::vector<float> out;

private:
    SwrContext* swr_;
};

} // namespace

DecodeResult decodeClip(const std::filesystem::path& file)
{
    // Broken clips are reported through the result; FFmpeg's own chatter on stderr would only be noise.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    AVFormatContext* rawFormat = nullptr;
    int rc = avformat_open_input(&rawFormat, file.c_str(), nullptr, nullptr);
    if (rc < 0)
        return DecodeError {errorText(rc)};
    std::unique_ptr<AVFormatContext, InputCloser> format(rawFormat);

    rc = avformat_find_stream_info(format.get(), nullptr);
    if (rc < 0)
        return DecodeError {errorText(rc)};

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
        for (;;) {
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
    };

    for (;;) {
        rc = av_read_frame(format.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return DecodeError {errorText(rc)};
        if (packet->stream_index == streamIndex) {
            rc = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN))
                return DecodeError {errorText(rc)};
            rc = drain();
            if (rc < 0)
                return DecodeError {errorText(rc)};
        } else {
            av_packet_unref(packet.get());
        }
    }
    rc = avcodec_send_packet(decoder.get(), nullptr);
    if (rc < 0 && rc != AVERROR_EOF)
        return DecodeError {errorText(rc)};
    rc = drain();
    if (rc < 0)
        return DecodeError {errorText(rc)};
    // Whatever the resampler still holds.
    for (;;) {
        const int got = sink.push(nullptr);
        if (got < 0)
            return DecodeError {errorText(got)};
        if (got == 0)
            break;
    }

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
