#pragma once

class QCoreApplication;

namespace app {

// Loads the toolkit's own Chinese texts (file dialogs, message-box buttons, context menus of
// text fields), so its dialogs speak the app's language. False when the catalogue is missing.
bool installToolkitTranslations(QCoreApplication* app);

} // namespace app
