#!/bin/sh
# Makes the demo service's films in one folder: film.webm (VP9 and Opus), film.mp4 (H.264 and AAC,
# its index first so playback starts before the whole file is in), hls/film.m3u8 (the same H.264
# in four-second segments) and poster.png.
# Usage: make_films.sh DIR [WIDTHxHEIGHT] [SECONDS] [FPS] [VIDEO_BITRATE]
set -eu
dir=$(realpath -m "$1")
size=${2:-320x180}
seconds=${3:-30}
fps=${4:-30}
rate=${5:-200k}
mkdir -p "$dir.part/hls"
cd "$dir.part"
picture="testsrc2=size=$size:rate=$fps:duration=$seconds"
sound="sine=frequency=440:beep_factor=4:sample_rate=48000:duration=$seconds"
ff() { ffmpeg -hide_banner -loglevel error -y -nostdin "$@"; }
# One keyframe a second, so a seek lands quickly and HLS segments cut cleanly.
ff -f lavfi -i "$picture" -f lavfi -i "$sound" -shortest -g "$fps" -pix_fmt yuv420p \
  -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -b:v "$rate" \
  -c:a libopus -b:a 64k -fflags +bitexact -map_metadata -1 film.webm
ff -f lavfi -i "$picture" -f lavfi -i "$sound" -shortest -g "$fps" -pix_fmt yuv420p \
  -c:v libx264 -preset veryfast -profile:v high -b:v "$rate" \
  -c:a aac -b:a 96k -movflags +faststart -fflags +bitexact -map_metadata -1 film.mp4
ff -i film.mp4 -c copy -f hls -hls_time 4 -hls_playlist_type vod \
  -hls_segment_filename hls/film%03d.ts hls/film.m3u8
ff -f lavfi -i "testsrc2=size=320x180:rate=1:duration=1" -frames:v 1 poster.png
cd ..
rm -rf "$dir"
mv "$dir.part" "$dir"
