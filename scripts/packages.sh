# The Debian packages the console needs to build, run and test.
BUILD_PACKAGES="g++ cmake ninja-build libsdl2-dev libx11-dev"
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev xvfb xfonts-base xdotool python3 clang libclang-rt-14-dev ola"
