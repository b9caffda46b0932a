import { reloadPage } from './device';
import { Screen } from './Screen';

export function StartErrorScreen({ error, onSettings }: { error: string; onSettings: () => void }) {
  return (
    <Screen>
      <h1>Ekran açılamadı</h1>
      <p>Uygulama başlarken bir hata oldu. Yeniden deneyin; sürerse bu yazıyı teknik ekibe iletin.</p>
      <pre className="d-trace">{error}</pre>
      <div className="d-row">
        <button type="button" className="d-primary" onClick={reloadPage}>
          Yeniden dene
        </button>
        <button type="button" className="d-ghost" onClick={onSettings}>
          Cihaz ayarları
        </button>
      </div>
    </Screen>
  );
}
