#!/usr/bin/env bash
# Makes one WAV file per clip name from a "name<TAB>words" list: speech from festival's
# cmu_us_slt_arctic_hts voice, and two chimes from sox. Every clip is mono, 48 kHz, 16-bit, with its silence
# trimmed, short fades, and the same loudness (RMS) as every other clip.
# Usage: make-clips.sh WORDS.tsv OUTDIR
set -euo pipefail
words=$1
out=$2
rate=48000
target_rms=-20   # dBFS
ceiling=-1       # dBFS: no clip's peak goes above this

work=$(mktemp -d /tmp/ferrovel-clips.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.wav "$out/.made"

# Brings a raw recording to the common format and loudness: trim silence at both ends, fade in and out,
# then one gain that reaches the target RMS unless that would push the peak past the ceiling.
finish() {
  local raw=$1 dest=$2
  local cut="$work/$(basename "$dest").cut.wav" trimmed="$work/$(basename "$dest").trim.wav"
  sox "$raw" -r $rate -c 1 -b 16 "$cut" silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
  sox "$cut" "$trimmed" fade t 0.008 0 0.03
  local stats rms peak gain
  stats=$(sox "$trimmed" -n stats 2>&1)
  rms=$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")
  peak=$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")
  gain=$(awk -v t=$target_rms -v r="$rms" -v p="$peak" -v c=$ceiling \
    'BEGIN { g = t - r; if (p + g > c) g = c - p; printf "%.2f", g }')
  sox "$trimmed" "$dest" gain "$gain"
}
export -f finish
export rate target_rms ceiling work

speak() {
  local name=$1 text=$2
  printf '%s\n' "$text" >"$work/$name.txt"
  text2wave -eval "(voice_cmu_us_slt_arctic_hts)" "$work/$name.txt" -o "$work/$name.raw.wav" >/dev/null 2>&1
  finish "$work/$name.raw.wav" "$OUT/$name.wav"
}
export -f speak
export OUT=$out

# A bell-like note: a sine with a quieter inharmonic partial, dying away.
note() { # file frequency seconds brightness
  local f=$1 hz=$2 len=$3 bright=$4
  sox -n -r $rate -c 1 "$f" synth "$len" sine "$hz" sine "$(awk -v h="$hz" 'BEGIN{print h*2.76}')" \
    sine "$(awk -v h="$hz" 'BEGIN{print h*2}')" remix "1v0.7,2v$bright,3v0.15" fade q 0.004 "$len" "$(awk -v l="$len" 'BEGIN{print l*0.92}')"
}

chime() { # name, then pairs of start-seconds and frequency; the last two settings are note length and brightness
  local name=$1 len=$2 bright=$3
  shift 3
  local parts=() i=0
  while [ $# -gt 0 ]; do
    note "$work/$name.$i.wav" "$2" "$len" "$bright"
    sox "$work/$name.$i.wav" "$work/$name.$i.pad.wav" pad "$1" 0
    parts+=("$work/$name.$i.pad.wav")
    i=$((i + 1))
    shift 2
  done
  sox -m "${parts[@]}" "$work/$name.raw.wav" norm -6
  finish "$work/$name.raw.wav" "$out/$name.wav"
}

# chime-1, calm and informative: three soft notes falling, G5 E5 C5.
chime chime-1 1.1 0.05 0 783.99 0.38 659.25 0.76 523.25
# chime-2, calling for attention: four bright notes rising quickly, C5 E5 G5 C6.
chime chime-2 0.8 0.25 0 523.25 0.17 659.25 0.34 783.99 0.51 1046.50

# Speech, a few at a time.
grep -v '^chime-' "$words" | awk -F'\t' 'NF >= 2 && $2 != "" {print}' |
  tr '\t' '\n' | xargs -d '\n' -n 2 -P "$(nproc | awk '{print ($1 > 4 ? 4 : $1)}')" bash -c 'speak "$0" "$1"'

# Every name in the list must now have its file.
missing=0
while IFS=$'\t' read -r name _; do
  [ -s "$out/$name.wav" ] || { echo "make-clips: no recording for $name" >&2; missing=1; }
done <"$words"
[ $missing -eq 0 ] || exit 1
touch "$out/.made"
