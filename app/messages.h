// The answers a run gives the user instead of a drawing: each goes back to
// the host as one "h#" line. They all live here, where the user's guide's
// test finds them (docs/guide-ja.txt must explain every one).
#pragma once

namespace message {

constexpr char16_t kTooFewPoints[] = u"最低３点以上指定して下さい。";
constexpr char16_t kSelfIntersecting[] = u"自己交差しています。再指定して下さい。";
constexpr char16_t kNoLines[] = u"線を選択して下さい。";
constexpr char16_t kNotClosed[] = u"閉図形を選択して下さい。";
constexpr char16_t kTooLarge[] = u"数値が大きすぎて計算できません。";
constexpr char16_t kTooManyMeetings[] = u"線の交点が多すぎて計算できません。";
constexpr char16_t kSettingsDone[] = u"設定を行いました。";

}  // namespace message
