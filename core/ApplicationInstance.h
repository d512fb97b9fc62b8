#pragma once

namespace vorn::core {

class CApplication;

// The process-wide application, set by its constructor. Code below the
// application (renderer, GUI) reaches it through this pointer.
CApplication* GetApplication();
void SetApplication(CApplication* application);

// Whether clips create the elements saved as hidden; true when the process
// starts, switched off by the game before it loads anything.
void SetLoadHiddenClipElements(bool load);
bool GetLoadHiddenClipElements();

}  // namespace vorn::core
