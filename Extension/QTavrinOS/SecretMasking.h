#pragma once
// The one place where secrets are taken out of text before it is logged.
#include <string>

namespace QTavrinOS {

/// The text with the value of every "token", "password" and "apiKey" member
/// replaced by "***". Works on any text, also on JSON that is cut short or
/// malformed: a quoted name followed by ':' is taken as a member.
std::string mask_secrets(const std::string& text);

} // namespace QTavrinOS
