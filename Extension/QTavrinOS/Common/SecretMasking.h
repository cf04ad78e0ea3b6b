#pragma once
// The one place where secrets are taken out of text before it is logged or
// printed.
#include <string>
#include <vector>

namespace QTavrinOS {

/// The text with every secret taken out: each occurrence of a held secret
/// value (HeldSecrets) becomes "***", as it is or with any of its characters
/// written as a JSON escape (\uXXXX, \/, \" ...); a value shorter than 8 bytes,
/// which could be an ordinary word, only where it is the whole text or the
/// whole of a JSON string. So does the value of every credential-shaped field
/// ("token", "password", "api_key", "apikey", "apiKey", "secret") written as a
/// JSON member ("token":"..."), or in free text as token=... or token: ....
/// Works on any text, also on JSON that is cut short or malformed: a quoted
/// name followed by ':' is taken as a member. Takes time linear in the text
/// and asks the interrupt check (Interruption.h) as it goes through a long
/// one: CallInterrupted ends it.
std::string mask_secrets(const std::string& text);

/// Secret values (a token, an API key, a password) that mask_secrets replaces
/// wherever they occur, for as long as their holder lives: a server may echo
/// them in any text, under any member name.
class HeldSecrets {
public:
    HeldSecrets() = default;
    ~HeldSecrets();
    HeldSecrets(const HeldSecrets&) = delete;
    HeldSecrets& operator=(const HeldSecrets&) = delete;

    /// Masks `value` from now on; an empty value is ignored.
    void hold(const std::string& value);

private:
    std::vector<std::string> m_values;
};

} // namespace QTavrinOS
