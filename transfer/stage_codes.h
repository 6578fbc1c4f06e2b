// How far an update got: the phase code kept in the backup record. Phases run in this
// order; each is stored only after all its work succeeded, so the next run resumes at the
// first unfinished one.
#pragma once

#include <cstdint>

namespace lf {

using StageCode = std::int32_t;

inline constexpr StageCode StageNew = 100;
inline constexpr StageCode StageSettingsSaved = 200;
inline constexpr StageCode StagePrepared = 300;
inline constexpr StageCode StageImage1Done = 400;
inline constexpr StageCode StageImage2Done = 500;
inline constexpr StageCode StageImage3Done = 600;
inline constexpr StageCode StageComplete = 1000;

// The monitor kind kept beside the stage code: 1 while the monitor may be running its
// loader because of this update.
inline constexpr std::int32_t kMonitorKindNormal = 0;
inline constexpr std::int32_t kMonitorKindLoader = 1;

}  // namespace lf
