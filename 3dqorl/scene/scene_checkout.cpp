// The check-out of a freshly read scene.
//
// The repairs and the import options are not applied yet: the check-out
// honours the skip flag and leaves the scene as the parser made it.
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"

void C3DScene::CheckoutImport(CSceneImportOptions& options) {
  if (options.IsImportFlagSet(IMPORT_SKIP_CHECKOUT)) return;
}
