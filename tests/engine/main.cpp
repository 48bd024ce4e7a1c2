/*
 * Runs the engine tests on a temporary data folder, once libvips has started.
 */
#include <gtest/gtest.h>
#include <vips/vips.h>

#include "temp_data_dir.h"

int main(int argc, char** argv) {
    velmora::test_support::use_temp_data_dir();
    if (VIPS_INIT(argv[0])) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
