# Sourced by scripts/test and scripts/run: a compiler cache that another clone
# of the tree on this machine can reuse. Paths inside the tree are hashed
# relative to it, the build folder's name is left out of debug information,
# and precompiled headers are accepted.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
