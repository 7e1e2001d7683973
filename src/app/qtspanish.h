#pragma once

class QCoreApplication;

// Qt's own dialogs and buttons (a question's Sí/No, the file dialogs, a line edit's
// context menu) speak the window's language whatever the system's locale: the
// program is Spanish throughout. Loads Qt's Spanish translation from where this Qt
// keeps its translations and installs it on the application, which owns it.
// Returns false, with a warning, when the file is not there; the program still runs,
// with those texts in English.
bool installQtSpanish(QCoreApplication &app);
