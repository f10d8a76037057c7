#!/bin/bash
# Makes the container fixtures of this folder (Ogg Vorbis and Opus, WMA, MP4/M4A, ADTS AAC, AIFF/AIFC and small
# videos) with real encoders: oggenc, opusenc, ffmpeg, sox. Each is a second of audio or less; the videos are
# 64x48 test pictures at 10 frames per second. Run from anywhere: tests/data/media/make_container_fixtures.sh.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

sox -R -n -r 44100 -c 2 -b 16 st44.wav synth 1 sine 440 sine 660 vol 0.4
sox -R -n -r 22050 -c 1 -b 16 mono22.wav synth 0.5 sine 1000 vol 0.4
sox -R -n -r 48000 -c 2 -b 16 st48.wav synth 0.75 sine 440 sine 550 vol 0.4

# Ogg.
oggenc -Q -q 0 st44.wav -o "$out/vorbis_stereo.ogg"
oggenc -Q -q 2 mono22.wav -o "$out/vorbis_mono.ogg"
opusenc --quiet --bitrate 24 st48.wav "$out/opus_stereo.opus"
opusenc --quiet --bitrate 16 mono22.wav "$out/opus_mono.opus"

# ASF.
ffmpeg -v error -y -i st44.wav -c:a wmav2 -b:a 64k "$out/wmav2.wma"

# MP4 audio and ADTS.
ffmpeg -v error -y -i st44.wav -c:a aac -b:a 48k "$out/aac.m4a"
ffmpeg -v error -y -i mono22.wav -c:a alac "$out/alac.m4a"
ffmpeg -v error -y -i st48.wav -c:a aac -b:a 48k -f adts "$out/adts.aac"

# AIFF and AIFC.
sox mono22.wav -b 16 "$out/pcm16.aiff" trim 0 0.25
sox mono22.wav -b 16 -t aifc -e signed-integer "$out/pcm16.aifc" trim 0 0.2

# Videos: a second of test picture and tone.
vid=(-f lavfi -i "testsrc=size=64x48:rate=10:duration=1" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1")
ffmpeg -v error -y "${vid[@]}" -c:v libx264 -preset ultrafast -c:a aac -b:a 32k -shortest "$out/video.mp4"
ffmpeg -v error -y "${vid[@]}" -c:v libx264 -preset ultrafast -c:a aac -b:a 32k -shortest "$out/video.mov"
ffmpeg -v error -y "${vid[@]}" -c:v libx264 -preset ultrafast -c:a libvorbis -q:a 0 -shortest "$out/video.mkv"
ffmpeg -v error -y "${vid[@]}" -c:v libvpx -b:v 50k -c:a libopus -b:a 24k -shortest "$out/video.webm"
ffmpeg -v error -y "${vid[@]}" -c:v mpeg4 -c:a libmp3lame -b:a 32k -shortest "$out/video.avi"
ffmpeg -v error -y "${vid[@]}" -c:v flv -c:a libmp3lame -b:a 32k -shortest "$out/video.flv"
ffmpeg -v error -y "${vid[@]}" -c:v wmv2 -c:a wmav2 -b:a 32k -shortest "$out/video.wmv"
# MPEG-1/2 video knows no 10 frames per second: 25.
mpg=(-f lavfi -i "testsrc=size=64x48:rate=25:duration=1" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1")
ffmpeg -v error -y "${mpg[@]}" -c:v mpeg2video -c:a mp2 -b:a 64k -shortest -f vob "$out/video_mpeg2.mpg"
ffmpeg -v error -y "${mpg[@]}" -c:v mpeg1video -c:a mp2 -b:a 64k -shortest -f mpeg "$out/video_mpeg1.mpg"
ls -l "$out"
