import { useCallback, useState } from 'react';
import type { ApiClient, KitchenPreferences } from '../common/api.gen';

/** The display's sound, volume and panel choices, kept by the core for this device. */
export function usePreferences(api: ApiClient, stored: KitchenPreferences) {
  const [preferences, setPreferences] = useState(stored);
  const change = useCallback(
    (next: KitchenPreferences) => {
      setPreferences(next);
      void api.call('kitchen.setPreferences', { preferences: next }).catch(() => undefined);
    },
    [api],
  );
  return { preferences, change };
}
