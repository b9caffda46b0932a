/** On-screen keys: rows of single characters, each press handed to `onKey`. */
export function Keys({ rows, onKey, className, spaceLabel = '␣' }: { rows: string[][]; onKey: (key: string) => void; className?: string; spaceLabel?: string }) {
  return (
    <div className={`k-keys ${className ?? ''}`} dir="ltr">
      {rows.map((row, index) => (
        <div className="k-key-row" key={index}>
          {row.map((key) => (
            <button type="button" key={key} className={`k-key${key.length > 1 ? ' k-key-wide' : ''}`} aria-label={key === ' ' ? spaceLabel : key} onClick={() => onKey(key)}>
              {key === ' ' ? spaceLabel : key}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}

export const LETTER_ROWS = [[...'QWERTYUIOPĞÜ'], [...'ASDFGHJKLŞİ'], [...'ZXCVBNMÖÇ']];
export const DIGIT_PAD = [['1', '2', '3'], ['4', '5', '6'], ['7', '8', '9'], ['C', '0', '⌫']];
