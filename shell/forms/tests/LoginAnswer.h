#pragma once
// Test helper: answers the login dialog of the main window, once it shows, with a user
// name and a password, and confirms it.

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "platform/qt/tests/ModalDriver.h"
#include "shell/forms/Ufrm_sec_login.h"

namespace shell::testing {

inline void AnswerLoginWith(const std::string& user, const std::string& password) {
  platform::WhenModalShown([user, password](QWidget* modal) {
    auto* login = dynamic_cast<Tfrm_SEC_Login*>(modal);
    ASSERT_NE(login, nullptr);
    login->edt_User->setEditText(QString::fromStdString(user));
    QTest::keyClicks(login->edt_UserPwd, QString::fromStdString(password));
    login->btnOK->click();
  });
}

}  // namespace shell::testing
