#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/SecretMasking.h"

TEST(SecretMasking, MasksTheValuesOfTheThreeSecretMembers)
{
    struct Case {
        std::string text, masked;
    };
    const Case cases[] = {
        {R"({"token":"t0k","a":1})", R"({"token":"***","a":1})"},
        {R"({"username":"u","password":"p\"w"})", R"({"username":"u","password":"***"})"},
        {R"({ "apiKey" :  "k" , "x" : "token"})", R"({ "apiKey" :  "***" , "x" : "token"})"},
        {R"({"token":12345})", R"({"token":"***"})"},
        {R"({"token":{"a":"}"},"b":2})", R"({"token":"***","b":2})"},
        // a body cut short, and a text that is not JSON
        {R"({"a":1,"token":"abc)", R"({"a":1,"token":"***")"},
        {R"(Login failed! response: {"errCode":1,"token":"t"})",
         R"(Login failed! response: {"errCode":1,"token":"***"})"},
        // names that only look alike, and a secret name used as a value
        {R"({"tokens":"v","Token":"w","name":"token"})", R"({"tokens":"v","Token":"w","name":"token"})"},
        // a request quoted inside a string of a reply
        {R"({"echo":"{\"token\":\"inner\",\"x\":1}"})", R"({"echo":"{\"token\":\"***\",\"x\":1}"})"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
    }
}

TEST(SecretMasking, RepeatedMembersAreAllMasked)
{
    const std::string body = R"({"token":"abc","QProg":["H q[0]"],"token":"abc"})";
    const std::string masked = QTavrinOS::mask_secrets(body);
    EXPECT_EQ(masked, R"({"token":"***","QProg":["H q[0]"],"token":"***"})");
}
