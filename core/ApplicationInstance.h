#pragma once

namespace vorn::core {

class CApplicationBase;

// The process-wide application, set by its constructor. Code below the
// application (renderer, GUI) reaches it through this pointer.
CApplicationBase* GetApplication();
void SetApplication(CApplicationBase* application);

// Whether clips create the elements saved as hidden; true when the process
// starts, switched off by the game before it loads anything.
void SetLoadHiddenClipElements(bool load);
bool GetLoadHiddenClipElements();

}  // namespace vorn::core
