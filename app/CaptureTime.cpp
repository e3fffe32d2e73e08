// SPDX-License-Identifier: MIT
#include "CaptureTime.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

// Reads Width digits of Text at At into Value.
bool Digits(std::string_view Text, size_t At, size_t Width, int32_t& Value) {
  if (At + Width > Text.size())
    return false;
  Value = 0;
  for (size_t I = At; I < At + Width; ++I) {
    if (Text[I] < '0' || Text[I] > '9')
      return false;
    Value = Value * 10 + (Text[I] - '0');
  }
  return true;
}

// "YYYY:MM:DD hh:mm:ss", nothing after it.
std::optional<TCaptureTime::TFields> ParseExifForm(std::string_view Text) {
  static constexpr std::string_view Form = "0000:00:00 00:00:00";
  if (Text.size() != Form.size())
    return std::nullopt;
  for (size_t I = 0; I < Form.size(); ++I)
    if (Form[I] != '0' && Text[I] != Form[I])
      return std::nullopt;
  TCaptureTime::TFields F;
  const std::array<std::pair<size_t, int32_t*>, 6> Parts = {
      {{0, &F.Year}, {5, &F.Month}, {8, &F.Day}, {11, &F.Hour}, {14, &F.Minute}, {17, &F.Second}}};
  for (const auto& [At, Field] : Parts)
    if (!Digits(Text, At, At == 0 ? 4 : 2, *Field))
      return std::nullopt;
  return F;
}

} // namespace

std::optional<TCaptureTime> TCaptureTime::FromTag(std::string_view Value) {
  if (std::none_of(Value.begin(), Value.end(), [](char C) { return C >= '1' && C <= '9'; }))
    return std::nullopt;
  TCaptureTime T;
  T.Text = Value;
  T.Fields = ParseExifForm(Value);
  return T;
}

} // namespace app
