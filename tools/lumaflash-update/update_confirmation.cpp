/*
 * Asks the console for consent: the warning is printed, then each of two points must be answered
 * with yes.
 */
#include "tools/lumaflash-update/update_confirmation.h"

#include <cstdint>
#include <cstring>

#include "text/text_catalogue.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextWarning = 351;
constexpr std::uint16_t kTextCheckBeforeUpdate = 352;
constexpr std::uint16_t kTextKeepPowerOn = 353;
constexpr std::uint16_t kTextKeepCableIn = 354;
constexpr std::uint16_t kTextYes = 1127;
constexpr std::uint16_t kTextYesNo = 1128;

}  // namespace

bool AskYes(std::FILE* in, std::FILE* out, const char* question) {
  std::fprintf(out, "%s %s ", question, LoadText(kTextYesNo).c_str());
  std::fflush(out);
  char answer[32] = {};
  if (std::fgets(answer, sizeof answer, in) == nullptr) {
    std::fprintf(out, "\n");
    return false;
  }
  // Cuts the answer at its line ending, so "yes\n" and "yes\r\n" both compare equal to "yes".
  answer[std::strcspn(answer, "\r\n")] = '\0';
  // "yes" in every language, and the language's own word for it.
  return std::strcmp(answer, "yes") == 0 || LoadText(kTextYes) == answer;
}

bool ConsoleConfirmation::Confirm() {
  std::fprintf(out_, "%s\n%s\n", LoadText(kTextWarning).c_str(),
               LoadText(kTextCheckBeforeUpdate).c_str());
  // The second point is asked only after the first is accepted; declining the first ends the
  // confirmation at once.
  return AskYes(in_, out_, LoadText(kTextKeepPowerOn).c_str()) &&
         AskYes(in_, out_, LoadText(kTextKeepCableIn).c_str());
}

}  // namespace lf::update_tool
