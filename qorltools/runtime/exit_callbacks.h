// The application exit callbacks and the main thread of the application:
// functions that the application close runs in ascending priority, under
// the services lock, registered by any layer that keeps process-wide state.
#pragma once

// Registers a function that the application close calls. A function already
// registered keeps its first priority; null is ignored.
void AddApplicationExitCallback(void (*callback)(), unsigned int priority);
// Removes a registered function; priority is not read.
void RemoveApplicationExitCallback(void (*callback)(), unsigned int priority);

// Not exported: runs the registered functions in ascending priority with the
// services lock held (a callback may call any function the lock guards).
void RunApplicationExitCallbacks();
// Not exported: forgets every registered function (application close).
void FreeApplicationExitCallbacks();

// The system id of the thread that started the application (0 before).
unsigned long long GetApplicationMainThreadID();
// Not exported: records the thread that starts the application.
void SetApplicationMainThreadID(unsigned long long id);
