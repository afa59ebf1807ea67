#include "state/run_keys.h"

#include "platform/host/secret_text.h"
#include "state/config_record.h"
#include "state/options_texts.h"

void forget_run_keys() noexcept {
  host::secure_clear(key_text, sizeof key_text);
  host::secure_clear(live_config.keys, sizeof live_config.keys);
  host::secure_clear(work_config.keys, sizeof work_config.keys);
}
