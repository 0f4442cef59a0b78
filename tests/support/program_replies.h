// A command's reply as a test of the running program expects it: answered, or refused with a text.
#pragma once

#include "tests/support/running_program.h"

#include <gtest/gtest.h>

#include <string>

namespace ampora::testing {

// The answer of a command that should succeed; null after the reported failure.
inline json::Value answered(
    const RunningProgram& program, const std::string& command, const json::Value& arguments = json::Value::object())
{
    auto reply = program.invoke(command, arguments);
    EXPECT_EQ(reply.status, 200) << command << ": " << reply.body.substr(0, 300);
    return reply.status == 200 ? reply.json() : json::Value();
}

// The text of a command that should be refused.
inline std::string refused(const RunningProgram& program, const std::string& command, const json::Value& arguments)
{
    auto reply = program.invoke(command, arguments);
    EXPECT_NE(reply.status, 200) << command << ": " << reply.body.substr(0, 300);
    return reply.body;
}

}
