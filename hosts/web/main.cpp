// kerbwise in a web page: the trainer on the page's canvas until its quit routine ends it.

#include "app/trainer.h"
#include "hosts/web/web_host.h"

int main() {
  kerbwise::WebHost& host = kerbwise::web_host();
  kerbwise::Trainer trainer(host);
  const int status = kerbwise::run_to_end(trainer, host);
  host.finished();
  return status;
}
