/*
 * Checks the error code enumeration against its name table: chosen enumerators keep fixed
 * integers, the 41 table rows carry distinct names, and an integer outside the table still
 * converts to a code that keeps its value but maps to an empty name.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/ErrorCode.h"

using QTavrinOS::ErrorCode;

TEST(ErrorCode, ValuesAndNamesAreThoseOfTheServiceTable)
{
    EXPECT_EQ(QTavrinOS::to_int(ErrorCode::HALVETIR_ERROR), 2);
    EXPECT_EQ(QTavrinOS::to_int(ErrorCode::ERR_PARAMETER), 33);
    EXPECT_EQ(QTavrinOS::to_int(ErrorCode::ERR_TCP_INIT_FATLT), 38);
    EXPECT_EQ(QTavrinOS::to_int(ErrorCode::ERR_TCP_SERVER_HALT), 39);
    EXPECT_EQ(QTavrinOS::to_int(ErrorCode::CLUSTER_BASE), 1000);

    std::set<std::string> names;
    for (int i = 0; i < 41; ++i) {
        const auto& row = QTavrinOS::error_code_names[i];
        // Rows 0 to 39 hold the code equal to their index, and the last row holds 1000.
        EXPECT_EQ(QTavrinOS::to_int(row.code), i < 40 ? i : 1000);
        names.insert(row.name);
    }
    EXPECT_EQ(names.size(), 41u);
    EXPECT_STREQ(QTavrinOS::error_code_to_name(ErrorCode::ERR_UNKNOW_TASK_TYPE), "ERR_UNKNOW_TASK_TYPE");
    EXPECT_STREQ(QTavrinOS::error_code_to_name(QTavrinOS::error_code_from_int(1001)), "");
    EXPECT_EQ(QTavrinOS::to_int(QTavrinOS::error_code_from_int(1001)), 1001);
}
