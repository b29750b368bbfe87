#pragma once
// Layouts of the tables the installation provides in <exeDir>public\: the user table
// `user`, the report-set catalogue `tb` and the common reporting units `alldw`. The
// programs open these tables and never create them; the set-up step makes them from
// these layouts.

#include <string>

#include "engine/storage/TTableCreateParams.h"

namespace stats {

// Field numbers of `user`.
constexpr int kUserNameField = 1;      // 用户名
constexpr int kUserPasswordField = 2;  // 密码: the password hash
constexpr int kUserLevelField = 3;     // 级别

// `user`: 用户名 text 20 (primary key), 密码 text 128, 级别 16-bit; encrypted with the
// table password.
korvel::TTableCreateParams UserTableLayout(const std::string& tablePassword);
// `tb`: 编号 16-bit (primary key), 名称 32, 归口 16-bit, 封面标题1/2 80, 套表范围 60,
// 制表单位1/2 60, 密级 20.
korvel::TTableCreateParams TbTableLayout();
// `alldw`: 编号 word (primary key), 单位 32, 联系人 8, 联系电话 16.
korvel::TTableCreateParams AlldwTableLayout();

}  // namespace stats
