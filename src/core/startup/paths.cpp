/*
 * Holds the one AppPaths object, created with empty paths on first use.
 */
#include "core/startup/paths.h"

namespace kn {

AppPaths& appPaths()
{
    static AppPaths paths;
    return paths;
}

} // namespace kn
