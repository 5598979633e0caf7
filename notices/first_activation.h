// MainWindow's first-activation handling: the update check, then the usage
// counter.
#ifndef PLIMSAR_NOTICES_FIRST_ACTIVATION_H_
#define PLIMSAR_NOTICES_FIRST_ACTIVATION_H_

// Creates the update check's own RegexObject, runs CheckForUpdate and then
// ShowUsageCount, and releases the object. A destruction of MainWindow that the
// update check requests is only queued, so ShowUsageCount always runs first.
void OnMainWindowFirstActivated();

#endif  // PLIMSAR_NOTICES_FIRST_ACTIVATION_H_
