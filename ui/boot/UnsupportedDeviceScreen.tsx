import { Screen } from './Screen';

export function UnsupportedDeviceScreen({ label, onSettings }: { label: string; onSettings: () => void }) {
  return (
    <Screen>
      <h1>{label}</h1>
      <p>Bu cihaz türü cihaz uygulamasında henüz açılmıyor; şimdilik tarayıcıdaki ekranı kullanın.</p>
      <button type="button" className="d-ghost" onClick={onSettings}>
        Cihaz ayarları
      </button>
    </Screen>
  );
}
