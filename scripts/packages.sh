# The Debian packages the console needs to build, run and test (zlib only as the codec
# benchmark's yardstick, lhasa as the independent -lh5- decoder the codec tests use).
BUILD_PACKAGES="g++ cmake ninja-build libsdl2-dev libx11-dev"
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev lhasa xvfb xfonts-base xdotool python3 clang libclang-rt-14-dev ola"
