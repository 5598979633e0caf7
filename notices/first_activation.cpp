/*
 * Runs the update check on a local RegexObject, then shows the usage count.
 */
#include "notices/first_activation.h"

#include "notices/update_check.h"
#include "notices/usage_counter.h"
#include "regex/regex_object.h"

void OnMainWindowFirstActivated() {
  RegexObject updateRegex;
  CheckForUpdate(updateRegex);
  ShowUsageCount();
}
