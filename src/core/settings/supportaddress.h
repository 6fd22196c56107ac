#pragma once
// The maker's support address: the help window's e-mail button, the about box
// and crash reports all write to it.

namespace kn {

inline constexpr char kSupportMailAddress[] = "support@kestrelon.example";

} // namespace kn
