/*
 * Defines the shared data module pointer and turns off its connections' login prompts.
 */
#include "shell/Udm.h"

namespace shell {

Tdm* dm = nullptr;

Tdm::Tdm() {
  for (platform::access::TADOConnection* connection : {&Connect_DAT, &Connect_SYS, &Connect_DZ, &Connect_TEMPLATE}) {
    connection->SetLoginPrompt(false);
  }
}

}  // namespace shell
