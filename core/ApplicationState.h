#pragma once
#include <atomic>

namespace vorn::core {

// The application state word shared by the main thread and the loader thread.
enum ApplicationState {
    AppStateInitializing = 0,
    AppStateLoading = 1,
    AppStateLoadingPaused = 2,
    AppStateLoaded = 3,
    AppStateShuttingDown = 4,
};

using StateWord = std::atomic<int>;

// Moves the word from one state to another only when it holds the first;
// returns whether it did.
inline bool ChangeState(StateWord& state, int from, int to)
{
    return state.compare_exchange_strong(from, to);
}

}  // namespace vorn::core
