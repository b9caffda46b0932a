import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { bridge } from '../common/bridge';
import { StartPage } from './StartPage';
import './start.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <StartPage bridge={bridge()} />
  </StrictMode>,
);
