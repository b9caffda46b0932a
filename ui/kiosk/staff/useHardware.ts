import { useCallback, useEffect, useState } from 'react';
import type { KioskApi } from '../kioskTypes';

export type Hardware = { bridge: { url: string; hasToken?: boolean; token?: string } | null; fiscal: Record<string, unknown>; printer: Record<string, unknown> | null };

/** A copy of the kiosk's hardware settings to edit; saving stores it and starts the kiosk again. */
export function useHardware(api: KioskApi) {
  const [stored, setStored] = useState<Hardware | null>(null);
  const [edited, setEdited] = useState<Hardware | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    void api.call('kiosk.config').then((answer) => {
      if (!answer.ok) return setFailure(answer.message);
      setStored(answer.config as unknown as Hardware);
      setEdited(answer.config as unknown as Hardware);
    });
  }, [api]);

  const change = useCallback((part: Partial<Hardware>) => setEdited((held) => (held ? { ...held, ...part } : held)), []);
  const changed = stored !== null && JSON.stringify(stored) !== JSON.stringify(edited);
  const discard = () => setEdited(stored);
  const saveAndRestart = async () => {
    const answer = await api.call('kiosk.saveConfig', { config: edited as never });
    if (!answer.ok) return setFailure(answer.message);
    await api.call('device.restart');
    window.location.reload();
  };
  return { edited, changed, failure, change, discard, saveAndRestart };
}
