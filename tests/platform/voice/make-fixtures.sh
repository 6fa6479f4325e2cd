#!/usr/bin/env bash
# Makes the small audio files the clip tests read: tones of known length in every clip format, and broken
# files of the kinds users end up with. Usage: make-fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
tone() { # seconds frequency rate file [codec options…]
  local seconds=$1 freq=$2 rate=$3 file=$4
  shift 4
  ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$freq:duration=$seconds:sample_rate=$rate" -ac 1 "$@" "$out/$file"
}
tone 1 880 44100 one.wav
tone 2 440 22050 two.wav
tone 1 660 44100 one.m4a -c:a aac -b:a 96k
tone 1 660 44100 one.mp3 -c:a libmp3lame -b:a 96k
tone 1 660 44100 one.aiff
tone 1 660 44100 one.caf -c:a pcm_s16le
# A stereo file at another rate, to show every clip ends up in one format.
ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=500:duration=1:sample_rate=32000" -ac 2 "$out/stereo.wav"
: >"$out/empty.wav"
head -c 3000 "$out/one.m4a" >"$out/truncated.m4a"
printf 'This is not an MP3 file, only text with the wrong name.\n' >"$out/text.mp3"
# A container with a picture and no sound at all.
ffmpeg -nostdin -v error -f lavfi -i "color=c=black:s=16x16:d=0.2" -c:v mjpeg -f mp4 "$out/picture.m4a"
# Exactly the longest clip the decoder takes, and a little more; 8 kHz 8-bit keeps them under 500 KB.
tone 60 440 8000 sixty.wav -c:a pcm_u8
tone 60.5 440 8000 over-a-minute.wav -c:a pcm_u8
# A header that claims 200,000,011 Hz: the sample rate sits at byte 24 of a WAV file.
cp "$out/one.wav" "$out/rate-200mhz.wav"
printf '\x0b\xc2\xeb\x0b' | dd of="$out/rate-200mhz.wav" bs=1 seek=24 conv=notrunc status=none
# 2.5 s cut into one-sample packets: 120,000 packets in 240 KB.
ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=2.5:sample_rate=48000" \
  -af asetnsamples=n=1:p=0 -c:a pcm_u8 -f nut "$out/one-sample-packets.nut"
touch "$out/.stamp"
