// kerbwise in a web page: the trainer on the page's canvas, resumed by the page's events until
// its quit routine ends it.

#include "app/trainer.h"
#include "hosts/web/web_host.h"

int main() {
  kerbwise::WebHost& host = kerbwise::web_host();
  // It outlives main, which returns once the trainer first waits; the page goes on driving it.
  static kerbwise::Trainer trainer(host);
  host.start(trainer);
  return 0;
}
