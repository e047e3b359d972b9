# Sourced by the scripts that make test media at build time.
#
# ff runs ffmpeg quietly with its last argument the output file and with
# everything that could follow the machine held fixed, so a fixture comes out
# byte for byte the same on any core count: the encoders split pictures into
# slices and frames by their thread count, which is the core count unless
# set, so one thread each (encode files side by side instead); the filters
# likewise; and the muxers' bit-exact mode, without which Matroska and Ogg
# write random track and segment ids.
ff() {
  ffmpeg -nostdin -hide_banner -loglevel error -y -filter_threads 1 "${@:1:$#-1}" \
    -threads 1 -fflags +bitexact "${@: -1}"
}

# x265 keeps a pool and frame threads of its own, by the core count, which
# -threads does not reach.
X265_PARAMS="log-level=error:pools=none:frame-threads=1"
