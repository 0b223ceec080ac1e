/*
 * Returns the compiled-in version and the development data folder, empty unless
 * QUINTAR_DEV_DATA_DIR is defined.
 */
#include "program_build.h"

namespace quintar {

std::string ProgramVersion()
{
    return QUINTAR_VERSION;
}

std::string DevelopmentDataDirectory()
{
#ifdef QUINTAR_DEV_DATA_DIR
    return QUINTAR_DEV_DATA_DIR;
#else
    return {};
#endif
}

} // namespace quintar
