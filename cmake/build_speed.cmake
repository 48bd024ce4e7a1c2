# What keeps the builds short on two cores: a compiler cache and a fast
# linker. (The targets whose files share heavy header-only libraries are
# also compiled in batches: see their UNITY_BUILD.) None of it changes what
# is built.

# ccache, when installed. The launcher tells it that the checkout's own path
# does not matter, so a fresh clone is served from what any clone compiled.
option(VELMORA_CCACHE "Compile through ccache when it is installed" ON)
find_program(VELMORA_CCACHE_PROGRAM ccache)
if(VELMORA_CCACHE AND VELMORA_CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/ccache-launch.sh)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/ccache-launch.sh)
endif()

# __FILE__, which the tests' assertion messages carry, relative to the
# checkout: the batched test files then compile alike in every clone.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# lld links the large test programs in a fraction of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_HAVE_LLD)
if(VELMORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
