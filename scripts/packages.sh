# The Debian packages the console needs to build, run and test.
BUILD_PACKAGES="g++ cmake ninja-build"
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev"
