/*
 * Draws SA's first password with libsodium and words the GBK notice that shows it, which also
 * names the settings key for choosing one's own.
 */
#include "shell/installation/InitialPassword.h"

#include <sodium.h>

#include <stdexcept>
#include <string_view>

#include "platform/text/Gbk.h"

namespace shell {

std::string MakeInitialPassword() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) throw std::runtime_error("the random source cannot start");
  std::string password;
  // randombytes_uniform avoids the bias of a plain modulo over 62 characters.
  for (int i = 0; i < 12; ++i) password += kAlphabet[randombytes_uniform(kAlphabet.size())];
  return password;
}

std::string InitialPasswordNotice(const std::string& password) {
  return platform::Gbk("SA 的初始密码：") + password +
         platform::Gbk("（请妥善保存；要用自己的密码，请在首次启动前写入 config/Tovu2015.ini 的 SAPassword）");
}

}  // namespace shell
