// Entry point of the application-object suite: the program's Qt application, as the program
// entry would have it.
#include "WrenVcl.Common.Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    WrenVcl::TWrenApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
