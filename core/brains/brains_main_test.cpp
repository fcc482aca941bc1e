#include "core/brains/testing/brains_env.h"

// One data folder for the whole test program: the data folder is fixed at its first use.
static testing::Environment* const g_data = testing::AddGlobalTestEnvironment(new brains::testing::DataFolder);
