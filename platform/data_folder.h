// Where the program finds its read-only data (the sample update file the emulated demo
// applies): <prefix>/share/lumaflash for an installed program, build/samples for one run
// from the build tree.
#pragma once

#include <string>
#include <string_view>

namespace lf {

// The sample update file's name inside the data folder.
inline constexpr std::string_view kSampleFileName = "sample.pnu";

// The data folder of a program at executablePath: the first of the installed folder and
// the build tree's folder, each relative to the program's own folder, that holds the
// sample; empty when neither does.
std::string DataFolderFor(std::string_view executablePath);

// The data folder of the running program; empty when it has none.
std::string DataFolder();

// The sample update file of the running program; empty when it has none.
std::string SampleUpdateFilePath();

}  // namespace lf
